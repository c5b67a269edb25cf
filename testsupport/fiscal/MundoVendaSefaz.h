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
#include <QStringList>

#include "foundation/core/SenhaArmazenada.h"
#include "foundation/database/Transacao.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/TesteUtil.h"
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
        TFixture::FSefaz = new TSimuladorSefaz();
        TFixture::SetUp();
    }
    ~TMundoVendaSefaz() override {
        TFixture::TearDown();
        delete TFixture::FSefaz;
        TFixture::FSefaz = nullptr;
    }
    void TestBody() override {}

protected:
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return ServidorFirebirdTeste().Parametros(TFixture::FBanco.Caminho());
    }
    // The shop's company and supervisor, the program's folder at this world's
    // simulator, and terminal 3 saved fiscal by the settings centre.
    void PrepararTerminal() override {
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
    // The configuration folder the settings centre saved the terminal with (its secrets' key).
    const QString FPastaConfig = NovaPastaTemporaria(QStringLiteral("terminal-fiscal"));
};

} // namespace Kestro::Teste
