/*
 * Fills a database that has no company with a small working shop, and holds the checks around that
 * step: the command-line switch, the two passwords and the test for an existing company. Passwords
 * come from the environment or from the caller and are validated again before anything is written.
 * The creation is one write transaction that recounts the companies, inserts company, terminal,
 * users, payment forms, products and tax rule in that order, and commits at the very end. Rows
 * that may already exist are upserted or guarded by a count, while users and products are numbered
 * after the highest id found.
 */
#include "composition/LojaDemonstracao.h"

#include <QDir>

#include "foundation/core/SenhaArmazenada.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/startup/DadosTerminal.h"
#include "printing/ConfiguracaoImpressora.h"

namespace Kestro::PDV::Composicao {

using BancoDados::TTransacao;

namespace {

// One row of the fixed catalogue. The position in the array matters: it decides the EAN-13 code,
// so inserting a product in the middle changes the codes of those after it.
struct TProdutoDemonstracao {
    const char* Descricao;
    const char* Unidade;
    // Text with a decimal point, turned into Currency at insertion, so the price does not pass
    // through a floating-point literal.
    const char* Preco;
    const char* NCM;
    // Sold by weight; this one flag fills three columns of TB_PRODUTO.
    bool Pesado;
};

// Ordinary goods of a small grocery; the last one is weighed.
constexpr TProdutoDemonstracao Produtos[] = {
    {"ARROZ BRANCO TIPO 1 5KG", "UN", "27.90", "10063021", false},
    {"FEIJAO CARIOCA 1KG", "UN", "8.49", "07133399", false},
    {"ACUCAR REFINADO 1KG", "UN", "4.99", "17019900", false},
    {"CAFE TORRADO E MOIDO 500G", "UN", "18.90", "09012100", false},
    {"OLEO DE SOJA 900ML", "UN", "7.29", "15079011", false},
    {"LEITE UHT INTEGRAL 1L", "UN", "5.49", "04012010", false},
    {"MACARRAO ESPAGUETE 500G", "UN", "4.29", "19021900", false},
    {"FARINHA DE TRIGO 1KG", "UN", "5.99", "11010010", false},
    {"SAL REFINADO 1KG", "UN", "2.79", "25010020", false},
    {"MOLHO DE TOMATE 340G", "UN", "3.49", "21032010", false},
    {"BISCOITO MAIZENA 400G", "UN", "5.79", "19053100", false},
    {"REFRIGERANTE COLA 2L", "UN", "9.99", "22021000", false},
    {"AGUA MINERAL 1,5L", "UN", "2.99", "22011000", false},
    {"SABAO EM PO 1KG", "UN", "14.90", "34022000", false},
    {"DETERGENTE LIQUIDO 500ML", "UN", "2.49", "34022000", false},
    {"PAPEL HIGIENICO 12 ROLOS", "UN", "19.90", "48181000", false},
    {"CREME DENTAL 90G", "UN", "4.59", "33061000", false},
    {"SABONETE 90G", "UN", "2.19", "34011190", false},
    {"MANTEIGA COM SAL 200G", "UN", "11.90", "04051000", false},
    {"BANANA PRATA KG", "KG", "6.98", "08039000", true},
};

// EAN-13 "789" + "9999" + five digits of the product, with its check digit.
QString CodigoEAN13(int produto) {
    // The product number is padded to five digits to give twelve in all; digits at even indexes
    // weigh 1 and those at odd indexes 3. Product 1 gives 789999900001, sum 115, check digit 5, so
    // 7899999000015. Product 6 sums to 130, where 10 - 0 would give 10; the outer remainder turns
    // that into the single digit 0.
    QString codigo = QStringLiteral("7899999%1").arg(produto, 5, 10, QLatin1Char('0'));
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += codigo.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return codigo + QString::number((10 - soma % 10) % 10);
}

// The products' IBS/CBS classification (fully taxed) and the batch that carries its rule.
constexpr const char* ClassificacaoRTC = "000001";
// Serves as the ID of the batch and also of its rule, and is the key that tells whether they were
// inserted before.
const QString LoteRTC = QStringLiteral("DEMONSTRACAO-RTC-2026");

// The query must return the highest id, with coalesce turning an empty table into 0, so the first
// id is 1; a highest id of 41 gives 42. It runs in the caller's transaction, so it counts rows
// that transaction has already inserted.
int ProximoId(TTransacao& tx, const QString& sql) { return tx.ConsultarValor(sql).ComoInteiro() + 1; }

} // namespace

// Spaces inside are accepted, only the ends are checked: "12 34" passes, " 1234" fails although it
// has five characters, and "123" fails for its length. The papel argument only words the message.
QString ValidarSenhaDemonstracao(const QString& papel, const QString& senha) {
    if (senha.trimmed() != senha || senha.size() < 4 || senha.size() > 20)
        return QStringLiteral("A senha do %1 deve ter de 4 a 20 caracteres, sem espacos nas pontas.").arg(papel);
    return {};
}

// The whole argument has to match, so "/demo" counts and "/DEMO=1" does not.
bool SolicitouLojaDemonstracao(const QStringList& argumentos) {
    for (const QString& a : argumentos)
        if (a.compare(QLatin1String(ChaveLojaDemonstracao), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// An unset variable reads as an empty string, so unset and empty end in the same message. That
// test comes before the length check because its message names the variables to set, which the
// validation message does not. When both passwords are invalid, the operator's error is the one
// raised.
TSenhasDemonstracao SenhasDemonstracaoDoAmbiente() {
    TSenhasDemonstracao senhas;
    senhas.Operador = qEnvironmentVariable(VariavelSenhaOperadorDemonstracao);
    senhas.Supervisor = qEnvironmentVariable(VariavelSenhaSupervisorDemonstracao);
    if (senhas.Operador.isEmpty() || senhas.Supervisor.isEmpty())
        throw EArgumentException(QStringLiteral("/DEMO exige as senhas do operador e do supervisor em %1 e %2.")
                                     .arg(QLatin1String(VariavelSenhaOperadorDemonstracao),
                                          QLatin1String(VariavelSenhaSupervisorDemonstracao)));
    for (const QString& erro : {ValidarSenhaDemonstracao(QStringLiteral("operador"), senhas.Operador),
                                ValidarSenhaDemonstracao(QStringLiteral("supervisor"), senhas.Supervisor)})
        if (!erro.isEmpty()) throw EArgumentException(erro);
    return senhas;
}

// Uses a short read transaction of its own, so the answer holds only for that moment;
// CriarLojaDemonstracao counts again inside its write transaction.
bool EmpresaCadastrada(BancoDados::TConexao& conexao) {
    TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    const bool existe = tx.ConsultarValor(QStringLiteral("select count(*) from TB_EMPRESA")).ComoInteiro() > 0;
    tx.Confirmar();
    return existe;
}

// The row must match CNPJ and company name together, so a real company is left alone even if one
// of them coincides. Null needs its own test because SQL's "in" is not true for null, and trim
// also catches a value made of blanks. Once corrected, the row no longer matches, so a second call
// changes nothing and returns false.
bool CorrigirEmpresaDemonstracao(BancoDados::TConexao& conexao) {
    TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::ComEspera(10));
    const int64_t corrigidas = tx.Executar(
        QStringLiteral("update TB_EMPRESA set INSCR_ESTADUAL = :IE where CNPJ = :CNPJ and RAZAO_SOCIAL = :RAZAO and "
                       "(INSCR_ESTADUAL is null or trim(INSCR_ESTADUAL) in ('', 'ISENTO'))"),
        {{"IE", QString::fromLatin1(IEDemonstracao)},
         {"CNPJ", QString::fromLatin1(CNPJDemonstracao)},
         {"RAZAO", QString::fromLatin1(RazaoDemonstracao)}});
    tx.Confirmar();
    return corrigidas > 0;
}

// Counts from 1, like the i + 1 used when the shop is created; both must stay equal or these codes
// would not find the products.
QStringList CodigosProdutosDemonstracao() {
    QStringList codigos;
    for (int i = 1; i <= int(std::size(Produtos)); ++i)
        codigos << CodigoEAN13(i);
    return codigos;
}

void CriarLojaDemonstracao(BancoDados::TConexao& conexao, int terminal, const TSenhasDemonstracao& senhas,
                           const QString& pastaAplicacao) {
    // Repeated here because the passwords need not come from SenhasDemonstracaoDoAmbiente. It
    // precedes the transaction, so a refusal leaves the database untouched.
    for (const QString& erro : {ValidarSenhaDemonstracao(QStringLiteral("operador"), senhas.Operador),
                                ValidarSenhaDemonstracao(QStringLiteral("supervisor"), senhas.Supervisor)})
        if (!erro.isEmpty()) throw EArgumentException(erro);
    // The terminal number becomes the key of the configuration and movement rows below, so zero or
    // a negative number is refused.
    if (terminal <= 0) throw EArgumentException(QStringLiteral("Configure o numero do caixa antes de operar."));

    // Two starts creating it at once: the company key lets one of them through.
    TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::ComEspera(10));
    if (tx.ConsultarValor(QStringLiteral("select count(*) from TB_EMPRESA")).ComoInteiro() > 0)
        throw EInvalidOpException(
            QStringLiteral("A loja de demonstracao so e criada em um banco sem empresa cadastrada."));

    // A state registration that passes SP's check digits and the city's IBGE
    // code, so that a terminal made fiscal can issue for the shop.
    tx.Executar(QStringLiteral(
                    "insert into TB_EMPRESA (ID_EMPRESA, CNPJ, RAZAO_SOCIAL, NOME_FANTASIA, INSCR_ESTADUAL, ENDERECO, "
                    "NUMERO, BAIRRO, CIDADE, UF, CEP, FONE, EMAIL, CRT) values (1, :CNPJ, :RAZAO, :RAZAO, :IE, "
                    "'RUA DA DEMONSTRACAO', '100', 'CENTRO', 'SAO PAULO', 'SP', '01001000', '1100000000', "
                    "'demonstracao@loja.invalid', 1)"),
                {{"CNPJ", QString::fromLatin1(CNPJDemonstracao)},
                 {"RAZAO", QString::fromLatin1(RazaoDemonstracao)},
                 {"IE", QString::fromLatin1(IEDemonstracao)}});
    // An upsert, since the city table may already be loaded; an existing row with this code gets
    // the same name and state again.
    tx.Executar(QStringLiteral("update or insert into TB_CIDADE (COD_IBGE, DESCRICAO, UF) values (3550308, "
                               "'SAO PAULO', 'SP') matching (COD_IBGE)"));

    // An absolute path keeps the receipts in the same place whatever the working directory is when
    // printing. With pastaAplicacao /opt/pdv the port becomes
    // FILE:/opt/pdv/impressao-demonstracao.txt.
    const QString arquivoRecibos =
        QStringLiteral("FILE:") + QDir(pastaAplicacao).absoluteFilePath(QStringLiteral("impressao-demonstracao.txt"));
    // The static PIX code's key is the company's (test) CNPJ; its name and city come from the company row.
    tx.Executar(QStringLiteral("update or insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, APP_TIPO, MODO_ROBO, "
                               "CONTROLAR_TURNO, TEF_SITEF, IMPRESSORA, IMP_MODELO, IMP_PORTA, IMP_PAGINA_CODIGO, "
                               "ECF_LINHAS_ENTRE_CUPOM, PIX_CHAVE) values (:T, 'NAO_FISCAL', 'N', 'N', 'N', "
                               ":IMPRESSORA, 'ppTexto', :PORTA, 'pc1252', 6, '11222333000181') matching "
                               "(ID_CONFIGURACAO)"),
                {{"T", terminal},
                 {"IMPRESSORA", QString::fromUtf8(Impressao::ImpressoraEscPosDireta)},
                 {"PORTA", arquivoRecibos}});
    // Leaves the terminal with its day closed, also when a movement row was already there.
    tx.Executar(QStringLiteral("update or insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO) "
                               "values (:T, 'N') matching (ID_MOVIMENTO)"),
                {{"T", terminal}});

    // Only the passwords' stored form reaches the database.
    const int operador = ProximoId(tx, QStringLiteral("select coalesce(max(ID_USUARIO), 0) from TB_USUARIO"));
    tx.Executar(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) "
                               "values (:ID, 'OPERADOR DEMONSTRACAO', :SENHA, 'O', 'S')"),
                {{"ID", operador}, {"SENHA", Kestro::FormaArmazenadaSenha(senhas.Operador)}});
    // The highest id was read once, before the operator was inserted, so the supervisor takes the
    // next number: with 7 as the highest, the operator is 8 and the supervisor 9.
    tx.Executar(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) "
                               "values (:ID, 'SUPERVISOR DEMONSTRACAO', :SENHA, 'S', 'S')"),
                {{"ID", operador + 1}, {"SENHA", Kestro::FormaArmazenadaSenha(senhas.Supervisor)}});

    // An existing list of payment forms is kept whole. The fixed ids 1 and 2 depend on this test,
    // as they could collide with rows already there.
    if (tx.ConsultarValor(QStringLiteral("select count(*) from TB_FINALIZADORA")).ComoInteiro() == 0) {
        // Cash opens the drawer and gives change up to 1000; PIX does neither.
        tx.Executar(QStringLiteral(
            "insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, DESCRICAO_NFCE, TIPO, ID_PGTO_NFCE, "
            "ABRIR_GAVETA, PERMITIR_TROCO, VL_MAXIMO_TROCO, ATIVO) values (1, 'DINHEIRO', 'Dinheiro', 1, 1, 'S', 'S', "
            "1000, 'S')"));
        // Type 8 is the payment screen's PIX; 17 its NFC-e payment code.
        tx.Executar(QStringLiteral(
            "insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, DESCRICAO_NFCE, TIPO, ID_PGTO_NFCE, "
            "ABRIR_GAVETA, PERMITIR_TROCO, ATIVO) values (2, 'PIX', 'PIX', 8, 17, 'N', 'N', 'S')"));
    }

    // Ids continue after products already in the table, while the EAN codes depend only on the
    // array position. With 50 as the highest id, the first product gets id 51 and still the code
    // 7899999000015.
    const int primeiro = ProximoId(tx, QStringLiteral("select coalesce(max(ID_PRODUTO), 0) from TB_PRODUTO"));
    for (int i = 0; i < int(std::size(Produtos)); ++i) {
        const TProdutoDemonstracao& p = Produtos[i];
        const int id = primeiro + i;
        // Written to BALANCA, PESADO and UTILIZA_3DECIMAIS alike, so a weighed product is also
        // flagged for three decimals.
        const QString pesado = p.Pesado ? QStringLiteral("S") : QStringLiteral("N");
        // The tax columns are the same for the whole catalogue, and CCLASSTRIB has to equal the
        // class inserted with the batch below, or the products would point to a classification
        // without a rule. Two products share NCM 34022000, which is why the IBPT row further down
        // is an upsert and not a plain insert.
        tx.Executar(
            QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, DEPARTAMENTO, UNIDADE, VL_UNITARIO, "
                           "QT_ESTOQUE, BALANCA, PESADO, UTILIZA_3DECIMAIS, ORIGEM, NCM, CFOP, CST, CSOSN, "
                           "PIS_CST, COFINS_CST, TIPO_PRODUCAO, ALIQUOTA_TIPO, ALIQUOTA_VALOR, CCLASSTRIB, ATIVO) "
                           "values (:ID, :DESCRICAO, 'DEMONSTRACAO', :UNIDADE, :PRECO, 1000, :PESADO, :PESADO, "
                           ":PESADO, 0, :NCM, 5102, '000', '102', '49', '49', 'T', 'NN', 0, :CLASSE, 'S')"),
            {{"ID", id},
             {"DESCRICAO", QString::fromLatin1(p.Descricao)},
             {"UNIDADE", QString::fromLatin1(p.Unidade)},
             {"PRECO", Currency::Parse(QString::fromLatin1(p.Preco))},
             {"PESADO", pesado},
             {"NCM", QString::fromLatin1(p.NCM)},
             {"CLASSE", QString::fromLatin1(ClassificacaoRTC)}});
        tx.Executar(QStringLiteral("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN, MULTIPLICADOR) values (:ID, :EAN, 1)"),
                    {{"ID", id}, {"EAN", CodigoEAN13(i + 1)}});
        // The NCM known to the IBPT table, as a fiscal sale asks; its approximate
        // rates come with the state's real table ("Atualizar tabela IBPT").
        tx.Executar(QStringLiteral("update or insert into TB_IBPT (TABELA, CODIGO, EX) values (0, :NCM, '') "
                                   "matching (TABELA, CODIGO, EX)"),
                    {{"NCM", Infraestrutura::FormatarCodigoNCM(QString::fromLatin1(p.NCM))}});
    }
    // The IBS/CBS rule of the products' classification, as the back office
    // publishes it: the general rates of 2026 (0,1% IBS, 0,9% CBS).
    if (tx.ConsultarValor(QStringLiteral("select count(*) from TB_PDV_RTC_LOTE where ID = :ID"), {{"ID", LoteRTC}})
            .ComoInteiro() == 0) {
        // Batch, class and rule are inserted together, the batch first because the other two refer
        // to its ID. A batch already present skips all three, so its rates stay as they are.
        tx.Executar(QStringLiteral("insert into TB_PDV_RTC_LOTE (ID, ORIGEM, ATIVO, PUBLICADO_EM) values (:ID, 'R', "
                                   "'S', current_timestamp)"),
                    {{"ID", LoteRTC}});
        tx.Executar(QStringLiteral("insert into TB_PDV_RTC_CLASSE (ID_LOTE, CCLASSTRIB, CST_IBSCBS, IND_NFCE) values "
                                   "(:L, :C, '000', '1')"),
                    {{"L", LoteRTC}, {"C", QString::fromLatin1(ClassificacaoRTC)}});
        // The rates are percentages: 0.1 is 0,1%, not 10%. The whole IBS rate sits in ALIQ_IBSUF
        // and the municipal part is 0.
        tx.Executar(QStringLiteral("insert into TB_PDV_RTC_REGRA (ID, ID_LOTE, ORIGEM, CCLASSTRIB, CST_IBSCBS, "
                                   "INICIO_VIGENCIA, ALIQ_IBSUF, ALIQ_IBSMUN, ALIQ_CBS) values (:ID, :L, 'R', :C, "
                                   "'000', '2026-01-01 00:00:00', 0.1, 0, 0.9)"),
                    {{"ID", LoteRTC}, {"L", LoteRTC}, {"C", QString::fromLatin1(ClassificacaoRTC)}});
    }
    // The only commit. An exception in any step above leaves the function before it, so the shop
    // exists whole or not at all.
    tx.Confirmar();
    // Logged after the commit, so the log does not report a shop that was rolled back.
    Infraestrutura::RegistrarLogPDV(QStringLiteral("Loja de demonstracao criada no terminal %1").arg(terminal),
                                    QStringLiteral("DEMONSTRACAO"));
}

} // namespace Kestro::PDV::Composicao
