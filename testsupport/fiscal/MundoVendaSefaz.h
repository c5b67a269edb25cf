#pragma once
// A crash-point world (testsupport/EstradaPontosFalha.h) over a test fixture
// beside the SEFAZ simulator (its static FSefaz, FBanco, SetUp and
// ParametrosBanco): a simulator of its own, so that the authority's counts
// are this world's alone, and the fixture's database reached through the
// loopback server, shared with the helper process the road runs in. The
// fixture's terminal is the README's (TerminalFiscalTeste.h): the shop's
// company and supervisor registered, the program's folder as the fiscal
// script leaves it, the terminal saved fiscal by the settings centre; every
// NF-e component of the fixture and of the road's helper comes from its row.
//
// Another process takes the world over from its description (`Descricao`,
// the road's ids added by `DescreverMundo`): the same simulator through its
// control socket, the same database on the same server, the same terminal's
// configuration folder, the fixture set up over them without adding a row.
// That process was started by the test, so it sees the test's program folder.
#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "foundation/core/SenhaArmazenada.h"
#include "foundation/database/Transacao.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/TerminalFiscalTeste.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::Teste {

using Kestro::FormaArmazenadaSenha;

template <class TFixture>
class TMundoVendaSefaz : public IMundoEstrada, public TFixture {
public:
    TMundoVendaSefaz() {
        TOpcoesSimulador opcoes;
        opcoes.ControleLocal = true;
        TFixture::FSefaz = new TSimuladorSefaz(opcoes);
        TFixture::SetUp();
    }
    // Another process's world, from its description.
    explicit TMundoVendaSefaz(const QJsonObject& descricao)
        : FTomada(descricao),
          FServidor(LerServidorFirebird(descricao.value(QStringLiteral("servidor_firebird")).toString())),
          FPastaConfig(descricao.value(QStringLiteral("pasta_config")).toString()) {
        if (!FServidor) throw std::runtime_error("o servidor Firebird do mundo nao esta de pe");
        TFixture::FSefaz = TSimuladorSefaz::Existente(descricao.value(QStringLiteral("sefaz_porta")).toInt(),
                                                      descricao.value(QStringLiteral("sefaz_controle")).toString())
                               .release();
        TFixture::SetUp();
    }
    ~TMundoVendaSefaz() override {
        // The peers and what they were told stay with the world's own process.
        if (!MundoTomado()) TFixture::TearDown();
        delete TFixture::FSefaz;
        TFixture::FSefaz = nullptr;
    }
    void TestBody() override {}

    QJsonObject Descricao() override {
        QJsonObject d{{QStringLiteral("sefaz_porta"), TFixture::FSefaz->Porta()},
                      {QStringLiteral("sefaz_controle"), TFixture::FSefaz->Controle()},
                      {QStringLiteral("servidor_firebird"), Servidor().Pasta},
                      {QStringLiteral("banco"), TFixture::FBanco.Caminho()},
                      {QStringLiteral("pasta_config"), FPastaConfig}};
        DescreverMundo(d);
        return d;
    }

protected:
    // The road's ids a taken-over world needs (read back with Tomada()).
    virtual void DescreverMundo(QJsonObject&) {}
    bool MundoTomado() const override { return !FTomada.isEmpty(); }
    QString Tomada(const char* nome) const { return FTomada.value(QLatin1String(nome)).toString(); }
    int TomadaInteiro(const char* nome) const { return FTomada.value(QLatin1String(nome)).toInt(); }

    TBancoTeste CriarBanco() override {
        if (!MundoTomado()) return TFixture::CriarBanco();
        return TBancoTeste::Existente(Tomada("banco"), ModeloEsquema().ConjuntoCaracteres);
    }
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Servidor().Parametros(TFixture::FBanco.Caminho());
    }
    const TServidorFirebird& Servidor() const { return FServidor ? *FServidor : ServidorFirebirdTeste(); }
    // The shop's company and supervisor, the program's folder at this world's
    // simulator, and terminal 3 saved fiscal by the settings centre.
    void PrepararTerminal() override {
        if (MundoTomado()) return;
        const auto e = EmitenteNFCeTeste();
        const TTerminalFiscalTeste valores;
        BancoDados::TConexao c(ParametrosBanco());
        c.Abrir();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("update or insert into TB_EMPRESA (ID_EMPRESA, CNPJ, RAZAO_SOCIAL, NOME_FANTASIA, "
                                   "INSCR_ESTADUAL, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, FONE, CRT) values (1, "
                                   ":CNPJ, :RAZAO, :FANTASIA, :IE, :RUA, :NUMERO, :BAIRRO, :CIDADE, :UF, :CEP, :FONE, "
                                   ":CRT) matching (ID_EMPRESA)"),
                    {{"CNPJ", e.CNPJ},
                     {"RAZAO", e.RazaoSocial},
                     {"FANTASIA", e.Fantasia},
                     {"IE", e.IE},
                     {"RUA", e.Logradouro},
                     {"NUMERO", e.Numero},
                     {"BAIRRO", e.Bairro},
                     {"CIDADE", e.Municipio},
                     {"UF", e.UF},
                     {"CEP", QString::number(e.CEP).rightJustified(8, u'0')},
                     {"FONE", e.Telefone},
                     {"CRT", e.CRT}});
        tx.Executar(QStringLiteral("update or insert into TB_CIDADE (COD_IBGE, DESCRICAO, UF) values (:C, :D, :UF) "
                                   "matching (COD_IBGE)"),
                    {{"C", e.CodigoMunicipio}, {"D", e.Municipio}, {"UF", e.UF}});
        // The terminal as the shop has it before the README's set-up.
        tx.Executar(QStringLiteral("update or insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, APP_TIPO) values (:T, "
                                   "'NAO_FISCAL') matching (ID_CONFIGURACAO)"),
                    {{"T", TerminalLoja}});
        tx.Executar(QStringLiteral("update or insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values "
                                   "(90, 'SUPERVISOR', :S, 'S', 'S') matching (ID_USUARIO)"),
                    {{"S", FormaArmazenadaSenha(valores.SenhaSupervisor)}});
        tx.Confirmar();
        PrepararPastaProgramaFiscal(*TFixture::FSefaz);
        TornarTerminalFiscal(ParametrosBanco(), TerminalLoja, FPastaConfig, valores);
    }
    bool ComponenteDoTerminal(PDV::Fiscal::TKacNFe& nfe) override {
        ConfigurarComponenteDoTerminal(nfe, ParametrosBanco(), TerminalLoja, FPastaConfig);
        return true;
    }
    // Runs the road's helper with the database first in its arguments, its
    // password and the fiscal terminal's configuration folder in the environment.
    TExecucaoArmada ExecutarAjudante(const QString& programa, const QStringList& argumentos, const QString& ponto) {
        const BancoDados::TParametrosConexao p = ParametrosBanco();
        return ExecutarComPontoFalha(
            programa, QStringList{p.Banco} + argumentos, ponto,
            {SenhaParaAjudante(p), QString::fromLatin1(VariavelTerminalFiscal) + u'=' + FPastaConfig});
    }

    // The shop's terminal, the fixtures' (PDV::Vendas::Teste::Terminal, TerminalFiscalTeste).
    static constexpr int TerminalLoja = 3;

private:
    const QJsonObject FTomada; // the description of a world taken over; empty in the world's own process
    const std::optional<TServidorFirebird> FServidor;

protected:
    // The configuration folder the settings centre saved the terminal with (its secrets' key).
    const QString FPastaConfig = NovaPastaTemporaria(QStringLiteral("terminal-fiscal"));
};

} // namespace Kestro::Teste
