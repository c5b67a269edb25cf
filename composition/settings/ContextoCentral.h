#pragma once
// What the settings centre is given: the configuration object, the shared
// local connection and the closures into the rest of the program (printers,
// ports, certificates, supervisor, product search, …), plus the operator
// dialogs it talks through. An empty closure means the part of the program
// behind it is not built: the centre then says "<operação> indisponivel nesta
// versao" where the operator asked for it, and does nothing where it called by
// itself. Every closure is called on the main thread and may block.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "composition/settings/CadastrosPOS.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/database/Conexao.h"
#include "foundation/messages/ResumoProcessamento.h"

class QWidget;

namespace Kestro::PDV::Composicao {

// A certificate of the terminal's PFX folder.
struct TDetalhesCertificadoCentral {
    bool Encontrado = false;
    QString NumeroSerie;
    QDateTime Validade;
    QString Titular;
    QString CNPJ;
    QString Tipo; // "A1" (a PFX file) or "A3" (a smart card or token)
};

struct TProdutoEscolhido {
    int Codigo = 0;
    QString Descricao;
};

// Reads a fiscal-calendar key ("Municipio", "Dia1", …) with its default.
using TLeituraCalendarioCentral = std::function<QString(const QString& chave, const QString& padrao)>;

// The operator dialogs of the centre and its registrations (the message
// framework by default; tests answer them).
struct TInteracaoCentral {
    std::function<void(const QString& mensagem)> Erro;
    std::function<void(const QString& titulo, const QString& mensagem)> Aviso;
    std::function<void(const QString& titulo, const QString& mensagem)> Informacao;
    // True for "Sim"; naoPadrao makes "Não" the default button.
    std::function<bool(const QString& mensagem, bool naoPadrao)> Confirmar;
    std::function<void(const QString& titulo, const QString& descricao, const QString& orientacao,
                       const QString& codigo, const QString& detalhes)>
        ErroEstruturado;
    // False when cancelled.
    std::function<bool(const QString& titulo, const QString& instrucao, const QStringList& opcoes, int& indice)>
        Selecionar;
    std::function<QString(QWidget* dono, const QString& titulo, const QString& filtro)> EscolherArquivo;
    std::function<QString(QWidget* dono, const QString& titulo)> EscolherPasta;
    std::function<void(const QString& titulo, const Aplicacao::TResumoProcessamento& resumo)> Resultado;
    std::function<void(const QString& texto, const std::function<void()>& trabalho)> ComEspera;

    static TInteracaoCentral Padrao();
};

struct TContextoCentralConfiguracao {
    Configuracao::TConfigFile* Configuracao = nullptr;
    // The shared open connection (state list, open-sale count); not owned.
    BancoDados::TConexao* ConexaoLocal = nullptr;
    // A new local connection for the registrations (not yet open).
    TFabricaConexaoCentral CriarConexaoLocal;
    // Print queues of the system; ports a receipt printer can use.
    std::function<QStringList()> Impressoras;
    std::function<QStringList()> ListarPortasSeriais;
    std::function<QStringList()> ModelosBalanca;
    // A shift of the terminal is open.
    std::function<bool()> TurnoAberto;
    // A supervisor confirmed (asked every time).
    std::function<bool()> Autorizar;
    std::function<void()> RecarregarParametros;
    // The certificates of the PFX folder that open with the password.
    std::function<std::vector<TDetalhesCertificadoCentral>(const QString& senha)> ListarCertificados;
    std::function<void()> AtualizarCadastros;
    std::function<std::optional<Aplicacao::TResumoProcessamento>()> ResumoCarga;
    std::function<std::optional<TProdutoEscolhido>(QWidget* dono)> BuscarProduto;
    std::function<QString()> ObterCNPJEmpresa;
    // The local connection screen; true when a tested connection was saved.
    std::function<bool(Configuracao::TConfigFile&)> AlterarConexaoLocal;
    // Raises the calendar's refusal of the values being saved.
    std::function<void(const TLeituraCalendarioCentral& ler)> ValidarCalendarioFiscal;
    // Asks the application to end (after a changed local connection).
    std::function<void()> EncerrarAplicacao;
    TInteracaoCentral Interacao = TInteracaoCentral::Padrao();
    // The local validation trace of creation and showing; empty: the trace file.
    std::function<void(const QString& linha)> Rastrear;
};

} // namespace Kestro::PDV::Composicao
