/*
 * Builds in memory what the assembly tests hand to MontarNFCe: a configured component, product
 * snapshots and a scenario that grows by chained calls. Item, Pagamento and Cartao add to a sale
 * not yet concluded, and Concluida puts a concluded copy of it into a copy of the context, which
 * is the value a test assembles. A test makes its case by changing a field through Dados or Venda
 * before that call, or in the returned copy after it.
 */
#pragma once
// A concluded sale of the test company (SP, CRT 3) with its fiscal context,
// ready for the assembly, and an NF-e component set up for NFC-e in
// homologation with the test certificate and the PL_010 schemas.
#include <QDateTime>

#include "nfce/emission/context/DadosEmissaoNFCe.h"
#include "nfce/emission/context/ProdutoFiscalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "sale/Venda.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

namespace Kestro::PDV::Fiscal::Teste {

using namespace Qt::Literals::StringLiterals;
using Vendas::TMeioPagamentoVenda;

inline Currency M(const char* t) { return Currency::Parse(QString::fromLatin1(t)); }
inline NFe::TDecimal D(const char* t) { return NFe::TDecimal::Parse(QString::fromLatin1(t)); }

// A minute ago to the second, in the computer's local time as the store
// gives an emission back.
inline QDateTime EmissaoHaUmMinuto() {
    const QDateTime t = QDateTime::currentDateTime().addSecs(-60);
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

// May be called again on a component already set up, as the Santa Catarina tests do to change
// state. It touches only the component, so the emitter's UF in the context has to be changed along
// with it.
inline void ConfigurarComponente(TKacNFe& nfe, const QString& uf = u"SP"_s) {
    using namespace NFe;
    TConfiguracoesNFe& c = nfe.Configuracoes();
    c.Geral().SetSSLLib(TSSLLib::libWinCrypt);
    c.Geral().SetModeloDF(moNFCe);
    c.Geral().VersaoDF = ve400;
    c.Geral().SetIdCSC(u"000001"_s);
    c.Geral().SetCSC(u"0123456789ABCDEF0123456789ABCDEF"_s);
    c.WebServices().SetUF(uf);
    c.WebServices().Ambiente = taHomologacao;
    // The offset written to the document follows the issuing state and not the computer; the test
    // that switches the process zone expects -03:00 each time.
    c.WebServices().TimeZoneConf.ModoDeteccao = tzPCN;
    c.Certificados().SetArquivoPFX(Kestro::Teste::CertificadosTeste().EmpresaPfx);
    c.Certificados().SetSenha(Kestro::Teste::CertificadosTeste().Senha);
    nfe.SSL().ArquivoCA = Kestro::Teste::CertificadosTeste().AcPem;
    c.Arquivos().SetPathSalvar(Kestro::Teste::NovaPastaTemporaria(u"nfce-montagem"_s));
    c.Arquivos().SetPathSchemas(Kestro::Teste::PastaSchemas(u"PL_010_V1.30"_s));
    // The built-in service table: the state's own QR and consultation addresses.
    c.WebServices().Params.clear();
    nfe.LerParamsIni(false);
}

// A product of regime normal at ICMS 18 %, PIS 1.65 %, COFINS 7.6 %, IBS 0.1 %, CBS 0.9 %.
inline TProdutoFiscalNFCe ProdutoTeste(int id) {
    // RegraRTC, CSOSN and AliquotaIBSMun are left at their defaults. The tests without a
    // back-office rule depend on that, and expect a municipal IBS of zero.
    TProdutoFiscalNFCe p;
    p.IDProduto = id;
    p.EAN = u"7891000315507"_s;
    p.CFOP = u"5102"_s;
    p.NCM = u"09012100"_s;
    p.CST = u"000"_s;
    p.PISCST = u"01"_s;
    p.COFINSCST = u"01"_s;
    p.CClassTrib = u"000001"_s;
    p.UFConsumo = u"SP"_s;
    p.AliquotaICMS = M("18");
    p.AliquotaPIS = M("1.65");
    p.AliquotaCOFINS = M("7.6");
    p.AliquotaIBSUF = M("0.1");
    p.AliquotaCBS = M("0.9");
    return p;
}

// Builds the sale item by item, then concludes it with its payments.
class TCenarioNFCe {
public:
    TCenarioNFCe() {
        FVenda.ID = u"V-NFCE-1"_s;
        FVenda.ChaveAbertura = u"K-V-NFCE-1"_s;
        FVenda.Terminal = 1;
        FVenda.Operador = 7;
        FVenda.CriadaEm = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
        TEmitenteNFCe& e = FDados.Emitente;
        e.CNPJ = u"11222333000181"_s;
        e.IE = u"110042490114"_s;
        e.RazaoSocial = u"EMPRESA TESTE LTDA"_s;
        e.Fantasia = u"MERCADO TESTE"_s;
        e.Telefone = u"1133334444"_s;
        e.CEP = 1001000;
        e.CodigoMunicipio = 3550308;
        e.CRT = 3;
        e.Logradouro = u"RUA DAS FLORES"_s;
        e.Numero = u"100"_s;
        e.Bairro = u"CENTRO"_s;
        e.Municipio = u"SAO PAULO"_s;
        e.UF = u"SP"_s;
        TIdentificacaoNFCe& i = FDados.Identificacao;
        i.Serie = 1;
        i.Numero = 123;
        i.CodigoNumerico = 40716293;
        i.Emissao = EmissaoHaUmMinuto();
        i.VersaoAplicativo = u"Kestro PDV 1.0"_s;
        FDados.Responsavel = {u"12345678000195"_s, u"SUPORTE KESTRO"_s, u"suporte@kestro.com.br"_s, u"1133334444"_s};
    }

    // The snapshot is turned into JSON here, so a change made to `produto` after this call does
    // not reach the sale. Set CST, CSOSN or rule fields first, or edit DadosFiscais on the sale's
    // item.
    TCenarioNFCe& Item(const char* quantidade, const char* unitario, const TProdutoFiscalNFCe& produto,
                       bool cancelado = false) {
        Vendas::TItemVenda i;
        // Numbered from the size before the append: the first item is I1, the second I2, cancelled
        // ones included.
        i.ID = QStringLiteral("I%1").arg(FVenda.Itens.size() + 1);
        i.IDProduto = produto.IDProduto;
        i.Codigo = produto.EAN;
        i.Descricao = QStringLiteral("Produto %1").arg(produto.IDProduto);
        i.Unidade = u"UN"_s;
        i.Quantidade = M(quantidade);
        i.Unitario = M(unitario);
        i.AliquotaTipo = u"T"_s;
        i.DadosFiscais = produto.ParaJSON();
        i.Cancelado = cancelado;
        FVenda.Itens.append(i);
        return *this;
    }
    TCenarioNFCe& Pagamento(TMeioPagamentoVenda meio, const char* valor, bool aprovado = true) {
        Vendas::TPagamentoVenda p;
        p.ID = QStringLiteral("P%1").arg(FVenda.Pagamentos.size() + 1);
        p.ChaveComando = u"CP-"_s + p.ID;
        p.IDFinalizadora = 1;
        p.Meio = meio;
        p.Valor = M(valor);
        p.Estado = aprovado ? Vendas::TEstadoPagamento::epAprovado : Vendas::TEstadoPagamento::epRecusado;
        FVenda.Pagamentos.append(p);
        return *this;
    }
    // Ties the card data to the last payment added, so it must follow a Pagamento; on an empty
    // list last() has nothing to return. Two calls in a row give the same payment two records,
    // which is how the duplicate case is made.
    TCenarioNFCe& Cartao(const char* tipo, const char* bandeira = "01", bool integrado = true) {
        FDados.Cartoes.append({FVenda.Pagamentos.last().ID, QString::fromLatin1(tipo), QString::fromLatin1(bandeira),
                               u"01425787000104"_s, u"AUT123"_s, integrado});
        return *this;
    }
    TDadosEmissaoNFCe& Dados() { return FDados; }
    Vendas::TDadosVenda& Venda() { return FVenda; }

    // The sale concluded, in the context.
    TDadosEmissaoNFCe Concluida() {
        // Works on copies, so a test can change the scenario afterwards and conclude it again.
        // Until then the context returned by Dados() holds no sale.
        Vendas::TDadosVenda v = FVenda;
        v.Estado = Vendas::TEstadoVenda::evConcluida;
        TDadosEmissaoNFCe d = FDados;
        d.Venda = Vendas::TVenda(v).Dados();
        return d;
    }

private:
    Vendas::TDadosVenda FVenda;
    TDadosEmissaoNFCe FDados;
};

} // namespace Kestro::PDV::Fiscal::Teste
