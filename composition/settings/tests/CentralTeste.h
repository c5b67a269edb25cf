#pragma once
// A terminal (number 7) started over a migrated test database, with a
// supervisor (90, password "1234") whose screen types SenhaDigitada, and the
// settings centre's context over it: the real connection module, the real
// PFX folder lookup; only the operator's dialogs are answered by the test.
#include <QStringList>
#include <deque>
#include <memory>

#include "composition/settings/CentralConfiguracao.h"
#include "composition/settings/EdicaoInicial.h"
#include "foundation/database/Transacao.h"
#include "testsupport/environment/ConexaoTeste.h"

namespace Kestro::Teste {

// The message of what `f` raises, or "<aceito>".
inline QString Recusa(const std::function<void()>& f) {
    try {
        f();
    } catch (const Kestro::Exception& e) {
        return e.Mensagem();
    }
    return QStringLiteral("<aceito>");
}

struct TCentralTeste {
    TConexaoTeste Base;
    QStringList Erros, Avisos, Perguntas, Estruturados, Informacoes;
    std::deque<bool> Respostas; // answers to the questions in order; true when none is left
    QString SenhaDigitada = QStringLiteral("1234");
    int Supervisores = 0;
    QString PastaCertificados = NovaPastaTemporaria(QStringLiteral("kestro_pfx"));
    std::function<std::optional<PDV::Composicao::TProdutoEscolhido>()> Produto;
    std::function<int(const QStringList&)> Escolha; // index chosen in a selection

    TCentralTeste();
    PDV::Infraestrutura::TDtmConexao& Modulo() { return *Base.Modulo; }
    PDV::Configuracao::TConfigFile& Config() { return *Base.Config; }

    PDV::Composicao::TInteracaoCentral Interacao();
    PDV::Composicao::TContextoCentralConfiguracao Contexto();
    // A new centre over the context, shown (loaded).
    std::unique_ptr<PDV::Composicao::TFrmConfigPdv>
    Abrir(const PDV::Composicao::TContextoCentralConfiguracao& contexto);
    std::unique_ptr<PDV::Composicao::TFrmConfigPdv> Abrir() { return Abrir(Contexto()); }

    void Sql(const QString& sql) { Base.Sql(sql); }
    BancoDados::TValor Valor(const QString& sql, BancoDados::TListaParametros parametros = {});
    // The stored catalogue value of terminal 7, or "<ausente>".
    QString Catalogo(const QString& grupo, const QString& chave);
    // Every row of the tables the centre writes, as text, for before/after comparisons.
    QString Fotografia();
};

} // namespace Kestro::Teste
